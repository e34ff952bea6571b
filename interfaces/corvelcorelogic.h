// Every object and face of the core-logic library, for its users and makers.
#pragma once

#include "ibasecorvellogicp2pconfentityobjectcallback.h"
#include "icorvellogiclayer.h"
#include "icorvellogiclayercallback.h"
#include "icorvellogicmiscellaneousprocessobject.h"
#include "icorvellogicmiscellaneousprocessobjectcallback.h"
#include "icorvellogicp2pconfentityobject.h"
#include "icorvellogicp2pconfmanageobject.h"
#include "icorvellogicp2pconfmanageobject_assist_callback.h"
#include "icorvellogicp2pconfmanageobjectcallback.h"
#include "icorvellogicp2pcontrolunitobject.h"
#include "icorvellogicp2pcontrolunitobjectcallback.h"
