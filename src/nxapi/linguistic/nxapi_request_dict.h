// A voice's attached user dictionary in its requests: loaded into a free
// slot when a request is prepared, unloaded when the request ends, however
// it ends. The voice's slot (nDictSlot), its attached handle and its copy
// are read and written under the voice-list lock only.
#pragma once

#include "handle/voice_info.h"

struct VOICE_LIST_ITEM;

// Loads the attached dictionary for the request being prepared and records
// its slot in nDictSlot; a released handle makes the slot -2. 0, or the
// load's code (also the voice's last error).
int nxapi_request_load_user_dict(VOICE_INFO* voice);

// Unloads the request's slot, if it holds one, and detaches a handle its
// owner has released. 0, or the unload's code.
int nxapi_request_release_user_dict(VOICE_INFO* voice);

// For an item leaving the voice list: unloads its slot when that is not the
// voice's default slot and no item left in the list still speaks with it
// (a long text cut into pieces shares one slot).
void nxapi_item_release_user_dict(VOICE_INFO* voice, const VOICE_LIST_ITEM* item);

// Everything the voice holds of a user dictionary, when the voice goes.
void nxapi_voice_free_user_dict(VOICE_INFO* voice);
