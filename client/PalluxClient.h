// The client interface for programs that receive the stream: the records, PalluxClient and
// PalluxHelper. Installed as OstraMoCap/PalluxClient.h; the headers it brings in sit beside it.
#pragma once

#include "PalluxExport.h"
#include "PalluxHelper.h"
#include "PalluxRecords.h"
#include "SocketTypes.h"
