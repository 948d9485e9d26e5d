// What the NETBIOS and NBROSTER tests share: the backend on a loopback network of the
// test's own, and a wrapper that keeps a copy of every block as it was handed in.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/netbios.h"
#include "tests/support/nbt_peer.h"

namespace tf {

inline std::unique_ptr<Netbios> LoopbackNetbios(int network, uint8_t localAdapter, const std::string& name) {
  NbtSettings settings;
  settings.network = {127, 0, uint8_t(network)};
  settings.local.adapter = localAdapter;
  settings.local.names.resize(1);
  EXPECT_TRUE(MakeStationName(name, settings.local.names[0]));
  std::string error;
  auto netbios = MakeNbtNetbios(settings, error);
  EXPECT_NE(netbios, nullptr) << error;
  return netbios;
}

class RecordingNetbios : public Netbios {
 public:
  explicit RecordingNetbios(Netbios& inner) : inner_(inner) {}
  uint8_t Call(Ncb& ncb, std::span<uint8_t> buffer) override {
    calls.push_back(ncb);
    return inner_.Call(ncb, buffer);
  }
  void Service(int timeoutMs) override { inner_.Service(timeoutMs); }
  bool AnyPending() const override { return inner_.AnyPending(); }
  SendRefusals Refused() const override { return inner_.Refused(); }
  std::vector<Ncb> calls;

 private:
  Netbios& inner_;
};

inline std::string Text(const uint8_t* bytes, size_t n) { return std::string(reinterpret_cast<const char*>(bytes), n); }

}  // namespace tf
