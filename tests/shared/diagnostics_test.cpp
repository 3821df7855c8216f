/*
 * Checks the report functions of the diagnostics layer: which flag each kind of report obeys, how
 * flags are switched by id and by name, and how long and null texts are printed. It also covers
 * what fatal reports do under the default exit, under a returning handler and under a KrFatalTrap,
 * and how krDebugDumpMessage writes to a file. Each test reads printed text through the fixture's
 * KrDiagnosticCapture, whose take() hands over what has gathered so that the next check sees only
 * new output. Flags are reset before and after every test.
 */
#include "base/diagnostics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

#include "host/messages.h"

namespace {

class DiagnosticsTest : public ::testing::Test {
  protected:
    void SetUp() override { krResetFlags(); }
    void TearDown() override { krResetFlags(); }
    KrDiagnosticCapture capture;
};

struct GatingCase {
    const char* name;
    std::function<void()> report;
    int gatingFlag; // switched off for the second run
    // A null value skips the run with flags reset; for krError that run would end the process.
    const char* printed;
    const char* printedWithFlagOff;
};

TEST_F(DiagnosticsTest, ReportsPrintTheirTextOnlyWhileTheirFlagAllows) {
    const GatingCase cases[] = {
        {"warning", [] { krWarning("bad %d", 7); }, KR_FLAG_WARNING, "KrWarning: bad 7\n", ""},
        {"warning box", [] { krWarningBox("box %s", "x"); }, KR_FLAG_WARNING, "KrWarning: box x\n",
         "KrWarning: box x\n"},
        {"notice", [] { krNotice("n%c", '!'); }, KR_FLAG_WARNING, "KrWarning: n!\n",
         "KrWarning: n!\n"},
        {"warning str", [] { krWarningStr("a", "b"); }, KR_FLAG_WARNING, "KrWarning: a b\n",
         "KrWarning: a b\n"},
        {"warning int", [] { krWarningInt("count", -3); }, KR_FLAG_WARNING, "KrWarning: count -3\n",
         "KrWarning: count -3\n"},
        {"verbose warning without Verbose", [] { krVerboseWarning("v %d", 2); }, KR_FLAG_WARNING,
         "KrWarning: v 2\n", ""},
        {"verbose warning formats once", [] { krVerboseWarning("%s", "50%d"); }, KR_FLAG_WARNING,
         "KrWarning: 50%d\n", ""},
        {"message", [] { krMessage("krFoo", "got %s", "it"); }, KR_FLAG_MESSAGE,
         "krFoo(): got it\n", ""},
        {"message ignores the warning flag", [] { krMessage("f", "x"); }, KR_FLAG_WARNING,
         "f(): x\n", "f(): x\n"},
        {"error while its flag is off", [] { krError("e"); }, KR_FLAG_ERROR, nullptr, ""},
    };
    // Each case runs once with flags at their reset state and again after gatingFlag is switched
    // off. The two expected texts show which report obeys which flag: for example, krWarningBox
    // prints in both runs while krWarning prints only in the first.
    for (const GatingCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.printed) {
            krResetFlags();
            c.report();
            EXPECT_EQ(capture.take(), c.printed);
        }
        krOffFlags(c.gatingFlag);
        c.report();
        EXPECT_EQ(capture.take(), c.printedWithFlagOff);
    }
}

TEST_F(DiagnosticsTest, VerboseWarningsIgnoreTheFlagWhileVerboseIsOn) {
    const int on = 1;
    // With the Verbose pref on, krVerboseWarning prints even though the warning flag is off. The
    // text is printed at the call, before krResetPrefs, and "50%d" appears literally because the
    // argument is formatted only once.
    krSetPref(kKrPrefVerbose, &on);
    krOffFlags(KR_FLAG_WARNING);
    krVerboseWarning("%s", "50%d");
    krResetPrefs();
    EXPECT_EQ(capture.take(), "KrWarning: 50%d\n");

    // With Verbose reset and the warning flag still off, the same call prints nothing.
    krVerboseWarning("quiet");
    EXPECT_EQ(capture.take(), "");
}

TEST_F(DiagnosticsTest, FlagQueries) {
    EXPECT_EQ(krIsFlags(KR_FLAG_WARNING), 1);
    EXPECT_EQ(krIsFlags(KR_FLAG_ERROR), 1);
    EXPECT_EQ(krIsFlags(KR_FLAG_MESSAGE), 1);
    // Every debug flag id from KR_FLAG_KRDEBUG to KR_FLAG_AUTHDEBUG starts off.
    for (int id = KR_FLAG_KRDEBUG; id <= KR_FLAG_AUTHDEBUG; ++id)
        EXPECT_EQ(krIsFlags(id), 0) << id;

    // An id outside the table is ignored: after switching 99 on it still reads 0, and id 0 reads 0
    // as well.
    krOnFlags(99);
    EXPECT_EQ(krIsFlags(99), 0);
    EXPECT_EQ(krIsFlags(0), 0);

    // krIsORFlags and krIsANDFlags take ids up to a terminating 0; an empty OR list answers 0.
    EXPECT_EQ(krIsORFlags(4, 5, 0), 0);
    krOnFlags(5);
    EXPECT_EQ(krIsORFlags(4, 5, 0), 1);
    EXPECT_EQ(krIsORFlags(0), 0);

    EXPECT_EQ(krIsANDFlags(1, 2, 3, 0), 1);
    krOffFlags(3);
    EXPECT_EQ(krIsANDFlags(1, 2, 3, 0), 0);
    EXPECT_EQ(krIsANDFlags(1, 2, 0), 1);
}

TEST_F(DiagnosticsTest, FlagsByName) {
    KrFlag* row = krArgOnFlags("krdebug");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->id, KR_FLAG_KRDEBUG);
    EXPECT_EQ(krIsFlags(KR_FLAG_KRDEBUG), 1);

    EXPECT_EQ(krArgOffFlags("krdebug"), row);
    EXPECT_EQ(krIsFlags(KR_FLAG_KRDEBUG), 0);

    // Names are compared exactly; an unknown one leaves every flag alone.
    KrFlag* end = krArgOffFlags("Warning");
    ASSERT_NE(end, nullptr);
    // An unknown name gives a row whose id is 0 rather than null; only a null name gives null.
    EXPECT_EQ(end->id, 0);
    EXPECT_EQ(krIsFlags(KR_FLAG_WARNING), 1);
    EXPECT_EQ(krArgOnFlags("warn")->id, 0);

    EXPECT_EQ(krArgOnFlags(nullptr), nullptr);
    EXPECT_EQ(krArgOffFlags(nullptr), nullptr);
    EXPECT_EQ(capture.text(), "");
}

TEST_F(DiagnosticsTest, LongTextIsCutToTheReportBuffer) {
    std::string longText(5000, 'x');
    krWarning("%s", longText.c_str());
    // The formatted body is cut to kKrReportBufferSize - 1 characters before the prefix and
    // newline are added, for warnings and messages alike.
    const std::string cut(kKrReportBufferSize - 1, 'x');
    EXPECT_EQ(capture.take(), std::string("KrWarning: ").append(cut).append("\n"));

    krMessage("f", "%s", longText.c_str());
    EXPECT_EQ(capture.take(), std::string("f(): ").append(cut).append("\n"));
}

TEST_F(DiagnosticsTest, NullTextsPrintAsNull) {
    krWarningStr(nullptr, nullptr);
    krMessage(nullptr, "x");
    EXPECT_EQ(capture.take(), "KrWarning: (null) (null)\n(null)(): x\n");
}

using DiagnosticsDeathTest = DiagnosticsTest;

TEST_F(DiagnosticsDeathTest, FatalReportsEndTheProcessWithStatusOne) {
    // An empty sink sends output to stderr, which EXPECT_EXIT matches. The statements run in a
    // child process, so switching the error flag off there leaves this process's flags untouched.
    KrDiagnosticSink previous = krSetDiagnosticSink({}); // the death test reads stderr
    EXPECT_EXIT(krError("no %s", "memory"), ::testing::ExitedWithCode(1), "^KrError: no memory\n$");
    // krErrorStr and krErrorInt print and exit with status 1 even with the error flag off, unlike
    // krError in the gating table.
    EXPECT_EXIT(
        {
            krOffFlags(KR_FLAG_ERROR);
            krErrorStr("bad", "file");
        },
        ::testing::ExitedWithCode(1), "^KrError: bad file\n$");
    EXPECT_EXIT(
        {
            krOffFlags(KR_FLAG_ERROR);
            krErrorInt("code", 12);
        },
        ::testing::ExitedWithCode(1), "^KrError: code 12\n$");
    krSetDiagnosticSink(std::move(previous));
}

int lastFatalStatus = 0;

TEST_F(DiagnosticsTest, ReturningFatalHandlerLetsTheReportReturn) {
    // A handler that returns lets krError come back after printing, and the handler receives
    // status 1.
    KrFatalHandler previous = krSetFatalHandler([](int status) { lastFatalStatus = status; });
    krError("stop %d", 1);
    EXPECT_EQ(lastFatalStatus, 1);
    EXPECT_EQ(capture.take(), "KrError: stop 1\n");
    krSetFatalHandler(previous);
}

TEST_F(DiagnosticsTest, FatalTrapTurnsTheEndIntoAnException) {
    // While the trap lives, the fatal end is thrown as a KrFatalExit that carries the status, so
    // the test can go on to check the printed text.
    KrFatalTrap trap;
    try {
        krErrorInt("n", 4);
        FAIL() << "krErrorInt returned";
    } catch (const KrFatalExit& exit) {
        EXPECT_EQ(exit.status, 1);
    }
    EXPECT_EQ(capture.take(), "KrError: n 4\n");
}

class DebugDumpTest : public DiagnosticsTest {
  protected:
    void SetUp() override {
        DiagnosticsTest::SetUp();
        // The process id in the name keeps concurrent test processes from sharing one file, and
        // removing the file first lets the appended text start from empty.
        path = ::testing::TempDir() + "dump_" + std::to_string(::getpid()) + ".txt";
        std::remove(path.c_str());
    }
    void TearDown() override {
        std::remove(path.c_str());
        DiagnosticsTest::TearDown();
    }
    std::string fileText() const {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string path;
};

TEST_F(DebugDumpTest, AppendsTextUnchanged) {
    // The text is appended as given, not used as a format: "%d" stays in the file, and nothing is
    // printed.
    krDebugDumpMessage(path.c_str(), "one %d\n");
    krDebugDumpMessage(path.c_str(), "two");
    EXPECT_EQ(fileText(), "one %d\ntwo");
    EXPECT_EQ(capture.text(), "");
}

TEST_F(DebugDumpTest, WithoutAFileTheTextBecomesAWarning) {
    // Without a path the text becomes a warning, again unformatted. A path whose folder does not
    // exist gives a warning that names the path.
    krDebugDumpMessage(nullptr, "50% done");
    EXPECT_EQ(capture.take(), "KrWarning: 50% done\n");

    std::string missing = ::testing::TempDir() + "no/such/folder/file";
    krDebugDumpMessage(missing.c_str(), "x");
    EXPECT_EQ(capture.take(), "KrWarning: krDebugDumpMessage : can not open '" + missing + "'.\n");
}

} // namespace
