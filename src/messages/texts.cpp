// The message line's text tables (being filled in).
#include "messages/texts.h"

const char* const ComErrMsg = "Display is not refreshed.";
const char* const ErrMsg[kErrMsgCount] = {};
const char* const WarnMsg[kWarnMsgCount] = {};
const char* const HelpB1[17] = {};
const char* const HelpB2[18] = {};
const char* const HelpB5[10] = {};
const char* const HelpB6[2] = {};
const char* const HelpB7[3] = {};
const char* const HelpB10[12] = {};
const char* const HelpB11[3] = {};
const char* const HelpJ4[1] = {};
const char* const HelpKK[4] = {};
const char* const HelpP[59] = {};
