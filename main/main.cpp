// The composition root: the one place that knows both the application and the front ends, and
// hands the application the window this build has (none in a build without SDL2).

#include "app/cli.h"

#ifdef SORTIE_HAS_WINDOW
#include "main/desktop_maker.h"
#endif

int main(int argc, char** argv) {
#ifdef SORTIE_HAS_WINDOW
    return sortie::run_cli(argc, argv, sortie::make_desktop_window);
#else
    return sortie::run_cli(argc, argv);
#endif
}
