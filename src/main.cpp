/*
 * Hands the command line to the application and returns its result.
 */
#include "app/application.h"

int main(int argc, char** argv) {
    return quarlo::run_application(argc, argv);
}
