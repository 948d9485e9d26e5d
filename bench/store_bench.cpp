// The keyed store's index at 1,000, 10,000 and 32,000 keys: page reads and writes per
// operation, and the time per operation against the floor of raw pread()s of 725-byte
// pages at random offsets of the same index file, measured in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "store/store.h"
#include "tests/support/test_dos.h"

namespace tf {
namespace {

// Floor uses this both as the length of each pread and to turn the file size into a page count, so
// it has to agree with the page size of an index created with key length 6.
constexpr int PageLength = 725;
const std::vector<int> KeyCounts = {1000, 10000, 32000};

struct BenchRow {
  std::string operation;
  int keys = 0;
  double nsPerOp = 0, readsPerOp = 0, writesPerOp = 0;
  // Page reads of one whole pass over the keys, not of one operation; PrintTable holds it against
  // the page count for the scan target.
  uint64_t reads = 0;
  int32_t pages = 0;
};

// What the run shares: the floor per key count and the rows of the final table.
struct BenchContext {
  // Filled by Floor and looked up by Report and PrintTable, so the floor of a key count has to run
  // before the other benchmarks of that count.
  std::map<int, double> floorNsPerRead;
  std::vector<BenchRow> rows;
};

// Zero padding makes text order the same as number order: 42 gives "000042", which sorts before
// "000100". This holds up to 999999, beyond which the text grows past the six characters the
// indexes are created with.
std::string KeyText(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%06d", n);
  return text;
}

// Keys 0..count-1 as six-digit texts with their data references, made before timing.
struct KeyedItem {
  std::string key;
  int32_t dataRef;
};
std::vector<KeyedItem> Keys(int count, bool shuffled, uint32_t seed) {
  std::vector<KeyedItem> v;
  for (int i = 0; i < count; ++i) v.push_back({KeyText(i), i + 1});
  // The fixed seed repeats the same order in every run. Callers pass different seeds (1 to build,
  // 2 to add, 3 to find, 4 to delete), so searches and deletes do not follow the order of
  // insertion.
  if (shuffled) std::shuffle(v.begin(), v.end(), std::mt19937(seed));
  return v;
}

std::string IndexName(int keys) { return "K" + std::to_string(keys) + ".IDX"; }

// A machine and a store of their own for each benchmark.
struct Rig {
  // The order of these members matters: the console is built from the machine's dos and the store
  // from the console's, and they are destroyed in reverse.
  TestDos t;
  Console con{t.dos};
  Store s{con.dos};
  Rig() { InitStore(s); }

  void Build(const std::string& name, int keys) {
    KeyIndex x;
    CreateKeyIndex(s, x, name, 6);
    for (const KeyedItem& k : Keys(keys, true, 1)) AddKey(s, x, k.dataRef, k.key);
    CloseKeyIndex(s, x);
  }
  FaultInjectingFileSystem::Counts Counts(const std::string& name) const { return t.files->CountsFor(name); }
};

// Times the measured part of an iteration and counts its page transfers.
struct Meter {
  // Keeps a reference to the rig, which must outlive the meter; the name picks the one file whose
  // transfers are counted.
  Meter(Rig& r, std::string file) : rig(r), name(std::move(file)) {}
  Rig& rig;
  std::string name;
  std::chrono::nanoseconds elapsed{0};
  uint64_t reads = 0, writes = 0;
  std::chrono::steady_clock::time_point started;
  FaultInjectingFileSystem::Counts before;

  // The counts are taken before the clock is read, and Stop reads the clock before the counts, so
  // the bookkeeping stays out of the time. Each Start needs its Stop; the totals add up over all
  // iterations.
  void Start() {
    before = rig.Counts(name);
    started = std::chrono::steady_clock::now();
  }
  void Stop() {
    elapsed += std::chrono::steady_clock::now() - started;
    const auto after = rig.Counts(name);
    reads += after.reads - before.reads;
    writes += after.writes - before.writes;
  }
};

void Report(benchmark::State& state, BenchContext& ctx, const std::string& operation, int keys,
            const Meter& m, int32_t pages) {
  // One operation is one key: 3 iterations over 10000 keys make 30000 operations.
  const double ops = double(state.iterations()) * keys;
  BenchRow row{operation, keys, double(m.elapsed.count()) / ops, double(m.reads) / ops,
               double(m.writes) / ops, m.reads / uint64_t(state.iterations()), pages};
  state.counters["reads_per_op"] = row.readsPerOp;
  state.counters["writes_per_op"] = row.writesPerOp;
  // The lookup gives 0 when no floor was measured for this key count, and the test below then
  // leaves both ratios out.
  const double floor = ctx.floorNsPerRead[keys];
  if (floor > 0) {
    state.counters["time_in_page_reads"] = row.nsPerOp / floor;
    // With a floor of 1000 ns, an operation of 6000 ns that makes 2 reads counts as 6 page reads
    // of time, but only 3 times the cost of its own reads.
    if (row.readsPerOp > 0) state.counters["ratio_to_its_reads"] = row.nsPerOp / (row.readsPerOp * floor);
  }
  ctx.rows.push_back(row);
}

void Floor(benchmark::State& state, BenchContext& ctx, int keys) {
  Rig rig;
  const std::string name = IndexName(keys);
  rig.Build(name, keys);
  const int fd = ::open(rig.t.File(name).c_str(), O_RDONLY);
  const off_t size = ::lseek(fd, 0, SEEK_END);
  // One page is taken off because page 0 is never read below: a file of 7975 bytes holds 11 pages,
  // which gives 10.
  const int pages = int(size / PageLength) - 1;
  std::mt19937 rng(9);
  std::vector<char> page(PageLength);
  constexpr int ReadsPerIteration = 20000;
  std::vector<off_t> offsets(ReadsPerIteration);
  // Picks pages 1 to `pages`, so with 10 pages the offsets run from 725 to 7250 and each read is a
  // full page. They are drawn ahead of the clock to keep the random generator out of the floor.
  for (off_t& o : offsets) o = off_t(1 + rng() % uint32_t(pages)) * PageLength;
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (off_t o : offsets) benchmark::DoNotOptimize(::pread(fd, page.data(), PageLength, o));
  }
  const std::chrono::nanoseconds elapsed = std::chrono::steady_clock::now() - started;
  ::close(fd);
  ctx.floorNsPerRead[keys] = double(elapsed.count()) / (double(state.iterations()) * ReadsPerIteration);
  state.counters["ns_per_pread"] = ctx.floorNsPerRead[keys];
}

void AddKeys(benchmark::State& state, BenchContext& ctx, int keys, bool random) {
  Rig rig;
  const std::string name = "ADD.IDX";
  const std::vector<KeyedItem> order = Keys(keys, random, 2);
  Meter m{rig, name};
  int32_t pages = 0;
  for (auto _ : state) {
    KeyIndex x;
    CreateKeyIndex(rig.s, x, name, 6);
    m.Start();  // the adds and the close that writes their pages back
    for (const KeyedItem& k : order) AddKey(rig.s, x, k.dataRef, k.key);
    // Leaves out one record, as Floor does with page 0, and is taken while the index is still
    // open.
    pages = x.file.recordCount - 1;
    CloseKeyIndex(rig.s, x);
    m.Stop();
  }
  Report(state, ctx, random ? "AddKey random" : "AddKey ascending", keys, m, pages);
}

// Times `body` on the index opened afresh (a cold cache) in each iteration; gives the
// index's page count.
template <typename Body>
int32_t TimeOnFreshIndex(benchmark::State& state, Rig& rig, const std::string& name, Meter& m, Body body) {
  int32_t pages = 0;
  for (auto _ : state) {
    KeyIndex x;
    OpenKeyIndex(rig.s, x, name, 6);
    pages = x.file.recordCount - 1;
    // Opening and closing fall outside the meter, so only the transfers and time of `body` count.
    m.Start();
    body(x);
    m.Stop();
    CloseKeyIndex(rig.s, x);
  }
  return pages;
}

void FindKeys(benchmark::State& state, BenchContext& ctx, int keys) {
  Rig rig;
  const std::string name = IndexName(keys);
  rig.Build(name, keys);
  const std::vector<KeyedItem> order = Keys(keys, true, 3);
  Meter m{rig, name};
  const int32_t pages = TimeOnFreshIndex(state, rig, name, m, [&](KeyIndex& x) {
    int32_t ref = 0;
    for (const KeyedItem& k : order) {
      FindKey(rig.s, x, ref, k.key);
      benchmark::DoNotOptimize(ref);
    }
  });
  Report(state, ctx, "FindKey random", keys, m, pages);
}

void ScanKeys(benchmark::State& state, BenchContext& ctx, int keys) {
  Rig rig;
  const std::string name = IndexName(keys);
  rig.Build(name, keys);
  Meter m{rig, name};
  const int32_t pages = TimeOnFreshIndex(state, rig, name, m, [&](KeyIndex& x) {
    int32_t ref = 0;
    std::string key;
    // The scan ends when NextKey leaves storeOK false. That last call is timed too, though Report
    // divides by the number of keys alone.
    for (NextKey(rig.s, x, ref, key); rig.s.storeOK; NextKey(rig.s, x, ref, key)) benchmark::DoNotOptimize(ref);
  });
  Report(state, ctx, "NextKey scan", keys, m, pages);
}

void DeleteKeys(benchmark::State& state, BenchContext& ctx, int keys) {
  Rig rig;
  const std::string built = IndexName(keys);
  const std::string name = "DEL.IDX";
  rig.Build(built, keys);
  const std::string image = ReadHostFile(rig.t.File(built));
  const std::vector<KeyedItem> order = Keys(keys, true, 4);
  Meter m{rig, name};
  int32_t pages = 0;
  for (auto _ : state) {
    // Each iteration deletes every key, so the built index is put back from its saved bytes before
    // opening, outside the measured part.
    WriteHostFile(rig.t.File(name), image);
    KeyIndex x;
    OpenKeyIndex(rig.s, x, name, 6);
    pages = x.file.recordCount - 1;
    int32_t ref = 0;
    m.Start();
    for (const KeyedItem& k : order) DeleteKey(rig.s, x, ref, k.key);
    CloseKeyIndex(rig.s, x);
    m.Stop();
  }
  Report(state, ctx, "DeleteKey random", keys, m, pages);
}

void PrintTable(const BenchContext& ctx) {
  std::printf("\nKeyed store index, against raw pread() of 725-byte pages of the same file\n");
  std::printf("(in reads: the time of an operation in preads; ratio to reads: its time over the\n"
              " time of as many preads as it made page reads; AddKey and DeleteKey include the close)\n");
  std::printf("%-18s %6s %8s %9s %10s %10s %12s %14s\n", "operation", "keys", "pages", "reads/op", "writes/op",
              "ns/op", "in reads", "ratio to reads");
  // Uses find because the context is const here; a key count without a floor gives 0.
  const auto floorOf = [&](int keys) {
    auto it = ctx.floorNsPerRead.find(keys);
    return it == ctx.floorNsPerRead.end() ? 0.0 : it->second;
  };
  for (const BenchRow& r : ctx.rows) {
    const double floor = floorOf(r.keys);
    char ratio[32] = "-";
    if (r.readsPerOp > 0 && floor > 0) std::snprintf(ratio, sizeof ratio, "%.2f", r.nsPerOp / (r.readsPerOp * floor));
    std::printf("%-18s %6d %8d %9.3f %10.3f %10.0f %12.2f %14s\n", r.operation.c_str(), r.keys, r.pages,
                r.readsPerOp, r.writesPerOp, r.nsPerOp, r.nsPerOp / floor, ratio);
  }
  for (const auto& [keys, ns] : ctx.floorNsPerRead) std::printf("floor at %d keys: %.0f ns a pread\n", keys, ns);
  std::printf("\nTargets at 32000 keys:\n");
  for (const BenchRow& r : ctx.rows) {
    if (r.keys != 32000) continue;
    // The targets are picked by the exact operation names passed to Report, so renaming one there
    // silently drops its target lines.
    if (r.operation == "FindKey random") {
      const double ratio = r.nsPerOp / (r.readsPerOp * floorOf(r.keys));
      std::printf("  FindKey: %.3f page reads a search (target <= 2): %s\n", r.readsPerOp,
                  r.readsPerOp <= 2 ? "met" : "NOT MET");
      std::printf("  FindKey: %.2f x the time of its reads (target <= 3): %s\n", ratio,
                  ratio <= 3 ? "met" : "NOT MET");
    }
    if (r.operation == "NextKey scan") {
      std::printf("  full scan: %llu page reads for %d pages (no page twice): %s\n",
                  static_cast<unsigned long long>(r.reads), r.pages, r.reads <= uint64_t(r.pages) ? "met" : "NOT MET");
    }
  }
}

}  // namespace
}  // namespace tf

int main(int argc, char** argv) {
  using namespace tf;
  BenchContext ctx;
  for (int keys : KeyCounts) {
    const std::string n = "/" + std::to_string(keys);
    const int rounds = keys >= 10000 ? 3 : 10;
    // Registered first for each key count, since benchmarks run in order of registration by
    // default and the others need its floor. The context is captured by reference and must live
    // until the run ends; `keys` is copied because the loop variable changes.
    benchmark::RegisterBenchmark(("Floor_pread" + n).c_str(), [&ctx, keys](benchmark::State& st) {
      Floor(st, ctx, keys);
    })->Iterations(20);
    benchmark::RegisterBenchmark(("AddKey_ascending" + n).c_str(), [&ctx, keys](benchmark::State& st) {
      AddKeys(st, ctx, keys, false);
    })->Iterations(rounds);
    benchmark::RegisterBenchmark(("AddKey_random" + n).c_str(), [&ctx, keys](benchmark::State& st) {
      AddKeys(st, ctx, keys, true);
    })->Iterations(rounds);
    benchmark::RegisterBenchmark(("FindKey_random" + n).c_str(), [&ctx, keys](benchmark::State& st) {
      FindKeys(st, ctx, keys);
    })->Iterations(rounds);
    benchmark::RegisterBenchmark(("NextKey_scan" + n).c_str(), [&ctx, keys](benchmark::State& st) {
      ScanKeys(st, ctx, keys);
    })->Iterations(rounds);
    benchmark::RegisterBenchmark(("DeleteKey_random" + n).c_str(), [&ctx, keys](benchmark::State& st) {
      DeleteKeys(st, ctx, keys);
    })->Iterations(rounds);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTable(ctx);
  return 0;
}
