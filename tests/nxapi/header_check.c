#include "nxapi/nxapi_events.h"
#include "nxapi/nxapi_sync.h"
#include "nxapi/nxapi_types.h"
