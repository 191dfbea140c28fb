// Answers of GetTTSInfo (ids in espeak_engine.h).
#pragma once

int espeak_info_answer(int id, int* out, int size);
