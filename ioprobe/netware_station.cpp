// What IOPROBE asks of the NetWare shell: whether IPX answers, this station's
// connection number and the server's revision string.
#include "ioprobe/ioprobe.h"

namespace tf {

NetWareStation AskNetWareShell(Dos&) {
  // No shell is loaded: IPX does not answer.
  return NetWareStation{};
}

}  // namespace tf
