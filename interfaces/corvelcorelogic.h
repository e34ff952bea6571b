// Every object and face of the core-logic library, for its users and makers.
#pragma once

#include "interfaces/ibasecorvellogicp2pconfentityobjectcallback.h"
#include "interfaces/icorvellogiclayer.h"
#include "interfaces/icorvellogiclayercallback.h"
#include "interfaces/icorvellogicmiscellaneousprocessobject.h"
#include "interfaces/icorvellogicmiscellaneousprocessobjectcallback.h"
#include "interfaces/icorvellogicp2pconfentityobject.h"
#include "interfaces/icorvellogicp2pconfmanageobject.h"
#include "interfaces/icorvellogicp2pconfmanageobject_assist_callback.h"
#include "interfaces/icorvellogicp2pconfmanageobjectcallback.h"
#include "interfaces/icorvellogicp2pcontrolunitobject.h"
#include "interfaces/icorvellogicp2pcontrolunitobjectcallback.h"
