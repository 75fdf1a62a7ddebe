#include "SignalPage.h"
