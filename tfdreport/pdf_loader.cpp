#include "tfdreport/pdf_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

namespace tf {

namespace {

// The folder that holds the running binary; empty when the system does not say.
std::string BinaryFolder() {
  std::vector<char> path(4096);
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return {};
  const std::string self(path.data(), size_t(n));
  return self.substr(0, self.find_last_of('/'));
}

}  // namespace

WritePdfOfBytes* LoadPdfWriter(std::string& error) {
  const std::string folder = BinaryFolder();
  if (folder.empty()) {
    error = "the PDF writer cannot be found (the program's own folder is unknown)";
    return nullptr;
  }
  const std::string path = folder + "/../" + PdfModuleFolder + "/" + PdfModuleName;
  // Kept loaded to the end of the run: the writer's own font caches go at its end.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = ::dlerror();
    error = "the PDF writer cannot be loaded: " + std::string(why != nullptr ? why : path);
    return nullptr;
  }
  auto* writer = reinterpret_cast<WritePdfOfBytes*>(::dlsym(module, WritePdfOfBytesSymbol));
  if (writer == nullptr) error = "the PDF writer " + path + " has no " + WritePdfOfBytesSymbol;
  return writer;
}

}  // namespace tf
