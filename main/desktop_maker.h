#pragma once
// The desktop window as the application's Window.

#include <memory>
#include <string>

#include "app/window.h"
#include "front/desktop/desktop_window.h"

namespace sortie {

class DesktopAdapter : public Window {
public:
    explicit DesktopAdapter(std::unique_ptr<DesktopWindow> w) : window_(std::move(w)) {}
    void attach(Runtime& rt) override { window_->attach(rt); }
    void pump(Runtime& rt) override { window_->pump(rt); }
    void present(const Runtime& rt) override { window_->present(rt); }
    void pace(const Runtime& rt) override { window_->pace(rt); }
    bool closed() const override { return window_->closed(); }
    DesktopWindow& desktop() { return *window_; }

private:
    std::unique_ptr<DesktopWindow> window_;
};

// A WindowMaker: what the window could not do (a missing audio device) goes to standard error.
std::unique_ptr<Window> make_desktop_window(const WindowOptions& options, const AssetList& assets,
                                            std::string& error);

}  // namespace sortie
