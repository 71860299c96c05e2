// Starting the operator's shell scripts: never waited for, and reaped once they have finished.
#pragma once

// Starts `/bin/sh script` in the working folder, in a session of its own, with standard input
// from /dev/null, only the standard streams inherited and `environment` as its environment.
// Does not wait for it. Returns false when it could not be started.
bool start_operator_script(const char *script, char *const environment[]);

// Collects the scripts started above that have ended, so none is left behind as a zombie;
// never waits for one still running. The frame cycle calls it on every frame.
void reap_finished_scripts();
