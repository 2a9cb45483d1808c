#pragma once
// The shell's start after the single-instance guard: the splash with its four steps while the data module, the
// main window and the database chooser are built, then the chooser. Kept apart from main() so that it can be run
// and watched offscreen.

#include <functional>
#include <memory>

class TDovrel_Form;

namespace dovrel {

class TDovrel_DataModule;

struct ShellSession {
    std::unique_ptr<TDovrel_DataModule> dm;
    std::unique_ptr<TDovrel_Form> form; // destroyed before the data module, which then saves the settings
    ShellSession();
    ShellSession(ShellSession&&) noexcept;
    ShellSession& operator=(ShellSession&&) noexcept;
    ~ShellSession();
};

// Runs the start-up. With a database chosen, returns the session with the main window shown on the open
// database's list. Without (the chooser cancelled or closed, the DB folder missing, an engine error — each
// reported), returns an empty session: nothing of the program is left. `mainWindowCreated` learns the main window
// as soon as it exists (the single-instance guard brings it to the front).
ShellSession startShell(const std::function<void(TDovrel_Form*)>& mainWindowCreated = {});

} // namespace dovrel
