// The child's side of app/childquestioner.h: a run of this executable with
// the hidden option --question, which questions the one driver that the
// parent names and sends back its answers (app/childprotocol.h).
#ifndef ASIOPROBE_APP_QUESTIONCHILD_H
#define ASIOPROBE_APP_QUESTIONCHILD_H

#include <wx/string.h>

// Questions the driver that the parent names over `channel` at dump level
// `level`, with `streamSeconds` above 0 also streams it, and returns the
// exit status of the child's whole run.
int RunQuestionChild(const wxString& channel, long level, long streamSeconds);

#endif
