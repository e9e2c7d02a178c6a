#pragma once

namespace host {

// The whole host: options, engine set-up, frames, script or prompt; the exit status.
int run(int argc, char** argv);

}  // namespace host
