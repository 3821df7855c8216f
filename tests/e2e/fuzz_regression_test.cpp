// Every seed of the fuzzer and every input it ever found a fault with goes
// through the in-process conversion road the fuzzer uses. The road must come
// out the way the quillet program does on the same file, however many inputs
// ran before it in the same process: otherwise the fuzzer would be testing
// something other than the converter.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion_road.h"

namespace fs = std::filesystem;

namespace {

const fs::path kTestsFolder = KR_TEST_DATA_DIR;
const std::string kProgram = std::string(KR_BINARY_DIR) + "/converter/quillet";

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What one conversion left: exit status (or fatal status), reports, output.
struct Observed {
    int status = -1;
    std::string reports;
    std::string output; // empty when no output file is left
};

// A failed run keeps an output file it finds, so none may be left from the
// input before.
Observed runProgram(const fs::path& input, const fs::path& output, const fs::path& errors) {
    fs::remove(output);
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int none = open("/dev/null", O_WRONLY);
        dup2(err, 2);
        dup2(none, 1);
        execl(kProgram.c_str(), "quillet", input.c_str(), output.c_str(), nullptr);
        _exit(127);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    Observed seen;
    seen.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    seen.reports = readAll(errors);
    seen.output = fs::exists(output) ? readAll(output) : "";
    return seen;
}

// The program removes a failed run's output file; the road leaves that to
// its caller. The program ends every fatal report with status 1.
Observed runRoad(const fs::path& input, const fs::path& output) {
    fs::remove(output);
    const ConversionOutcome outcome = convertFileInProcess(input.string(), output.string());
    Observed seen;
    seen.status = outcome.result == 0 && !outcome.endedFatally ? 0 : 1;
    seen.reports = outcome.reports;
    seen.output = seen.status == 0 ? readAll(output) : "";
    return seen;
}

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    if (!fs::exists(folder))
        return files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename() != "README.md")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzRegressionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("fuzz_regression_" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    Observed program(const fs::path& input) {
        return runProgram(input, folder_ / "program.wrl", folder_ / "program.err");
    }
    Observed road(const fs::path& input) { return runRoad(input, folder_ / "road.wrl"); }

    void expectSame(const Observed& road, const Observed& program) {
        EXPECT_EQ(road.status, program.status);
        EXPECT_EQ(road.reports, program.reports);
        EXPECT_EQ(road.output, program.output);
    }

    fs::path folder_;
};

TEST_F(FuzzRegressionTest, EveryKeptInputConvertsInProcessAsTheProgramConvertsIt) {
    std::vector<fs::path> inputs = filesIn(kTestsFolder / "fuzz_corpus");
    const std::vector<fs::path> found = filesIn(kTestsFolder / "fuzz_regressions");
    inputs.insert(inputs.end(), found.begin(), found.end());
    ASSERT_FALSE(inputs.empty());

    std::vector<Observed> expected;
    for (const fs::path& input : inputs)
        expected.push_back(program(input));

    // Forwards, then backwards: each input comes once after every other one,
    // so state one conversion leaves behind shows up in a later one.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            const std::size_t i = pass == 0 ? k : inputs.size() - 1 - k;
            SCOPED_TRACE(inputs[i].filename().string() + (pass == 0 ? " forwards" : " backwards"));
            expectSame(road(inputs[i]), expected[i]);
        }
    }
}

// A report that ends the program ends only the one conversion on the road,
// with the program's status, and the next input is read from a clean start.
TEST_F(FuzzRegressionTest, AFatalReportEndsOnlyItsOwnConversion) {
    // A regular file that no read gets a byte of.
    const fs::path unreadable = "/proc/self/mem";
    const fs::path after = kTestsFolder / "fuzz_corpus" / "def_use.wrl";

    const Observed fatal = road(unreadable);
    const Observed fatalProgram = program(unreadable);
    EXPECT_NE(fatalProgram.status, 0);
    expectSame(fatal, fatalProgram);

    const ConversionOutcome outcome = convertFileInProcess(unreadable.string(), "/dev/null");
    EXPECT_TRUE(outcome.endedFatally);
    EXPECT_EQ(fatalProgram.status, 1);

    expectSame(road(after), program(after));
}

TEST_F(FuzzRegressionTest, BytesAreWrittenToTheInputFileBeforeTheConversion) {
    const fs::path input = folder_ / "bytes.wrl";
    const std::string text = readAll(kTestsFolder / "fuzz_corpus" / "primitives.wrl");
    const ConversionOutcome outcome = convertBytesInProcess(text, input.string(), "/dev/null");
    EXPECT_EQ(readAll(input), text);
    const Observed expected = program(input);
    EXPECT_EQ(outcome.reports, expected.reports);
    EXPECT_EQ(outcome.result == 0 ? 0 : 1, expected.status);
}

} // namespace
