/*
 * Puts the page, titled with resource string 10061, into the host's preferences.
 */
#include "ZizuzaPrefs.h"

Bool RegisterZizuzaPrefs()
{
    PrefsDialogObject::Register(ID_ZIZUZA_PREFS, ZizuzaPrefs::Alloc, GeLoadString(10061), "ZizuzaPrefs", 0, 10000070);
    return true;
}
