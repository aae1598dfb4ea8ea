/*
 * Passes the command line to run_cli, whose result becomes the exit status.
 */
#include "app/cli.h"

int main(int argc, char** argv) {
    return sortie::run_cli(argc, argv);
}
