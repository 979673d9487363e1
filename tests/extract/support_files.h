/*
 * Gives each test built on the fixture its own folder, created before the test body and deleted
 * after it, and a helper that fills files there.
 */
#pragma once

// A test fixture with a fresh folder for the files of one test, removed afterwards.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

namespace lumenta::extract_testing {

class FileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id separates test programs running at once, the counter the tests within
        // one.
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("paraloom_extract_test_" + std::to_string(::getpid()) + "_" +
                std::to_string(counter++));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path write(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path path = dir_ / name;
        // The temporary stream closes at the end of this statement, so the file is complete on
        // return.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path dir_;
};

}  // namespace lumenta::extract_testing
