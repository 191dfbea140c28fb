// Being written: the resampler slot table.
#include "nxapi_resample.h"

void nxapi_resampler_table_init() {}
void nxapi_resampler_table_release() {}
