/*
 * Copies the application's window options into the desktop's own, prints the notes from opening to
 * standard error even when opening fails, then returns nullptr or an adapter that owns the window.
 */
#include "main/desktop_maker.h"

#include <iostream>

namespace sortie {

std::unique_ptr<Window> make_desktop_window(const WindowOptions& options, const AssetList& assets,
                                            std::string& error) {
    DesktopOptions d;
    d.width = options.width;
    d.height = options.height;
    d.fullscreen = options.fullscreen;
    d.player_input = options.player_input;
    std::vector<std::string> notes;
    std::unique_ptr<DesktopWindow> w = DesktopWindow::open(d, assets, error, notes);
    for (const std::string& n : notes)
        std::cerr << "sortie: " << n << "\n";
    if (!w) return nullptr;
    return std::make_unique<DesktopAdapter>(std::move(w));
}

}  // namespace sortie
