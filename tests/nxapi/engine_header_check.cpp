#include "engine/nx_engine.h"
#include "engine/qw_wrapper.h"
