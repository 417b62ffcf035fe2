// The program's own message codes, private to app/ and window/: the second
// stage of the window's set-up that the application posts once the window
// shows, the list's selection, the menu's choice, the settings file's one
// message, and the help request that lw send may bring the application.
#pragma once

#include <SupportDefs.h>

const uint32 kInitMessage = 'init';
const uint32 kSelectionMessage = 'slct';
const uint32 kChoiceMessage = 'papp';
const uint32 kSettingsMessage = 'sett';
const uint32 kHelpMessage = 'help';
