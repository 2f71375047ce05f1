/*
 * Passes the command line to the suite runner and exits with its result.
 */
#include "support/test_suite.h"

int main(int argc, char** argv) {
    return quarlo::test::run_named_suite(argc, argv);
}
