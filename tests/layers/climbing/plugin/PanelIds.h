// A header of another library, which the client's files must not reach by climbing.
#pragma once
