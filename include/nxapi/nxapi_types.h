/* Records and constants shared by every SDK interface. */
#ifndef NXAPI_TYPES_H
#define NXAPI_TYPES_H

#include "nxapi/nxapi_platform.h"

/* Text type bits of a request (nTextType). A text with none of UTF-16,
 * UTF-8 and code page 950 is in the engine's own code page already. */
#define NXAPI_TEXT_UTF16 0x0001   /* length given in bytes */
#define NXAPI_TEXT_UTF8 0x0002
#define NXAPI_TEXT_CP950 0x0010
#define NXAPI_TEXT_SSML 0x0080    /* needs the SSML parser module */
#define NXAPI_TEXT_FILE 0x0400    /* the text argument is a file path */

/* Where a voice handle's audio goes (OutputType). */
#define NXAPI_OUTPUT_NONE (-1)
#define NXAPI_OUTPUT_DEVICE 0
#define NXAPI_OUTPUT_FILE 1
#define NXAPI_OUTPUT_BUFFER 2

#define NXAPI_ERROR_MESSAGE_SIZE 512

/* Last error of the process or of one voice handle. */
typedef struct ERROR_INFO {
  int32_t nErrorCode;                            /* 0 when none */
  char szErrorMessage[NXAPI_ERROR_MESSAGE_SIZE]; /* the code's name, or SSML error lines */
} ERROR_INFO;

NXAPI_CHECK_OFFSET(ERROR_INFO, nErrorCode, 0);
NXAPI_CHECK_OFFSET(ERROR_INFO, szErrorMessage, 4);

#endif /* NXAPI_TYPES_H */
