// Measures vandrel from start to exit for an unrecognised command (it
// still creates the component), as the calling application starts it:
// the whole process, median of many runs.
//
// usage: bench_startup [RUNS] [COMPONENT_LIBRARY]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace ts = testing_support;

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 200;
  ts::TempDir dir;
  ts::CopyDist(dir.path());
  ts::ProcessOptions o;
  o.cwd = dir.path();
  o.env = {{"VANDREL_REGISTRY", dir / "registry"}};
  std::string component = argc > 2 ? argv[2] : dir / "libqorbix.so";
  if (ts::FileExists(component)) ts::RunProcess({dir / "regsvr", "/s", component}, o);
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    ts::RunProcess({dir / "vandrel", "nada", "-cuit", "20"}, o);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("vandrel start to exit, %d runs: median %.2f ms, p90 %.2f ms, min %.2f ms\n", runs,
              ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.front());
  return 0;
}
