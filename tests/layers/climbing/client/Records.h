// A header of the client's own folder.
#pragma once
