// Runs writer code against a temporary output file and hands back its text.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "writer/output.h"

class WriterOutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A parameterised test's name holds a '/', which a file name cannot.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        path_ = ::testing::TempDir() + "writer_output_" + name + ".wrl";
        krPF1to2dumpFileInit();
        ASSERT_EQ(krPF1to2dumpFopen(path_.c_str(), "wb"), 0);
    }
    void TearDown() override {
        krPF1to2dumpFileFinish();
        std::remove(path_.c_str());
    }
    // Closes the output and returns everything written.
    std::string written() {
        krPF1to2dumpFileFinish();
        std::ifstream file(path_, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::string path_;
};
