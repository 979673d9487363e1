// Inputs that once broke a parser, found by the fuzz targets in fuzz/: each file below
// tests/fixtures/fuzz/<target>/ runs through that target's entry point again, which throws on
// a broken contract and crashes (under the sanitizers: reports) on a memory fault.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "entries.h"

namespace fs = std::filesystem;

namespace lumenta::fuzz {
// The target's name in the test's description.
void PrintTo(const Target& target, std::ostream* out) {
    *out << target.name;
}
}  // namespace lumenta::fuzz

namespace {

class FuzzRegressions : public testing::TestWithParam<lumenta::fuzz::Target> {};

TEST_P(FuzzRegressions, SavedInputsKeepTheContract) {
    const fs::path folder =
        fs::path(PARALOOM_SOURCE_DIR) / "tests/fixtures/fuzz" / std::string(GetParam().name);
    if (!fs::is_directory(folder)) {
        return;  // no input has broken this target
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string data{std::istreambuf_iterator<char>(in), {}};
        EXPECT_NO_THROW(GetParam().run(data));
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegressions, testing::ValuesIn(lumenta::fuzz::TARGETS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
