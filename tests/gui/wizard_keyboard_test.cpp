#include "gui/wizard_support.h"
