// Fixture: a config file that reaches up into the app layer.
#include "window.h"
