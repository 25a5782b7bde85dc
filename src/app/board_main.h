#pragma once

#include <functional>

class MyApp;

// The board program: the application, its host link and the root window. `extend` runs once the
// root window exists, before the event loop starts (a test program adds its instruments there).
int boardMain(int argc, char** argv, const std::function<void(MyApp&)>& extend = {});
