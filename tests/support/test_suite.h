#pragma once
// Suites of one label share an executable and compile in batches, so each suite lives in a
// namespace of its own and registers its main here instead of defining `main`. The
// executable runs the suite named first on its command line, e.g. `unit_tests test_paths -v2`.

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

namespace quarlo::test {

using SuiteMain = int (*)(int argc, char** argv);

/// Registers `main` under the base name of `source_file` ("dir/test_x.cpp" -> "test_x").
bool register_suite(const char* source_file, SuiteMain main);

/// Runs the suite whose name is `argv[1]` (or, in a process the suite started from this
/// executable, the one named in QUARLO_TEST_SUITE) with the remaining arguments.
int run_named_suite(int argc, char** argv);

/// What Qt Test's own main does: the application, then the test object.
template <class App, class Suite>
int run_qtest(int argc, char** argv, const char* source_file) {
    QTest::Internal::callInitMain<Suite>();
    App app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    Suite suite;
    QTest::setMainSourcePath(source_file, QT_TESTCASE_BUILDDIR);
    return QTest::qExec(&suite, argc, argv);
}

}  // namespace quarlo::test

#define QUARLO_SUITE_JOIN2(a, b) a##b
#define QUARLO_SUITE_JOIN(a, b) QUARLO_SUITE_JOIN2(a, b)
#define QUARLO_SUITE_REGISTER(...)                                                                \
    [[maybe_unused]] static const bool QUARLO_SUITE_JOIN(quarlo_suite_registered_, __COUNTER__) = \
        ::quarlo::test::register_suite(__FILE__, __VA_ARGS__);

/// In place of QTEST_MAIN: a QApplication, then the suite.
#define QUARLO_TEST_MAIN(Suite)                                                      \
    QUARLO_SUITE_REGISTER([](int argc, char** argv) {                                \
        return ::quarlo::test::run_qtest<QApplication, Suite>(argc, argv, __FILE__); \
    })
/// In place of QTEST_GUILESS_MAIN: a QCoreApplication, then the suite.
#define QUARLO_TEST_GUILESS_MAIN(Suite)                                                  \
    QUARLO_SUITE_REGISTER([](int argc, char** argv) {                                    \
        return ::quarlo::test::run_qtest<QCoreApplication, Suite>(argc, argv, __FILE__); \
    })
/// For a suite with a main of its own, `int function(int argc, char** argv)`.
#define QUARLO_TEST_RUN(function) QUARLO_SUITE_REGISTER(&function)
