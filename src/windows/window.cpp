#include "windows/window.h"

WindowSystem window_system;
