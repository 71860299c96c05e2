// A scratch working folder for each test of a fixture: made fresh under the temporary folder with
// the given subfolders, entered before the test, and left and removed after it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

class ScratchDirectory : public ::testing::Test {
protected:
    ScratchDirectory(std::string name, std::vector<std::string> folders)
        : name(std::move(name)), folders(std::move(folders))
    {
    }
    void SetUp() override
    {
        namespace fs = std::filesystem;
        previous = fs::current_path();
        dir = fs::temp_directory_path() /
              ("orvex_" + name + "_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        for (const std::string &folder : folders)
            fs::create_directories(dir / folder);
        fs::current_path(dir);
    }
    void TearDown() override
    {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(dir);
    }

    std::filesystem::path previous;
    std::filesystem::path dir;

private:
    std::string name;
    std::vector<std::string> folders;
};
