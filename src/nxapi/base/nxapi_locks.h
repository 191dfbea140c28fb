// Every lock of the SDK, in one table, in the one order in which they may be
// nested.
//
// Order: a thread that holds a lock may take only locks further down this
// list; re-entering a lock it already holds is always allowed (the locks are
// re-entrant, as event callbacks call back into the SDK). The order follows
// the calls: a synthesis step runs under the thread lock and parses SSML,
// loads engines, opens channels and converts rates, each under its own lock,
// in that order of depth. The effect module needs none: it guards its own
// handle table, and a handle serves one voice handle's thread. A lock taken
// out of order is reported as an error line (and aborts sanitized builds, so
// the suite checks the order on every path it runs).
//
// Lifetime: the table is created by SDK start-up (NXAPI_CheckInitialize) and
// destroyed by NXAPI_Exit, once all synthesis threads have stopped. Before
// start-up no SDK thread exists, so a guard taken then holds nothing.
//
// Every lock is taken through NxapiLock, a scoped guard: no lock is entered
// in one function and left in another.
#pragma once

enum NXAPI_LOCK {
  NXAPI_LOCK_THREAD,       // synthesis-thread records and every synthesis step of every handle
  NXAPI_LOCK_SSML,         // the whole SSML parse and speaker registration
  NXAPI_LOCK_ENGINE_LIST,  // the installed-engine list; exported engine load, unload, information
  NXAPI_LOCK_VOICE_LIST,   // per-request user-dictionary slots of voice lists
  NXAPI_LOCK_USER_DICT,    // the user dictionary and configuration slot tables
  NXAPI_LOCK_ENGINE,       // the engine slot table and the channel table
  NXAPI_LOCK_RESAMPLER,    // taking and giving back resampler slots
  NXAPI_LOCK_COUNT
};

// Creates the table; nothing when it exists.
void nxapi_locks_create();

// Destroys the table; nothing when it does not exist.
void nxapi_locks_destroy();

// True between nxapi_locks_create and nxapi_locks_destroy.
bool nxapi_locks_exist();

// Holds one lock of the table for its scope (nothing when the table does
// not exist), checking the order against the locks the thread holds.
class NxapiLock {
 public:
  explicit NxapiLock(NXAPI_LOCK id);
  ~NxapiLock();
  NxapiLock(const NxapiLock&) = delete;
  NxapiLock& operator=(const NxapiLock&) = delete;

 private:
  NXAPI_LOCK id_;
  bool held_;
};

// How many locks were taken out of order in this process.
int nxapi_lock_order_violations();

// Whether the calling thread holds `id` (for tests of what runs under which
// lock).
bool nxapi_lock_held(NXAPI_LOCK id);
