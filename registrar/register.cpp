// Registering the component beside the program, and the messages that
// tell how it went.
#include "com/com.h"
#include "registrar/form_texts.h"
#include "registrar/registration.h"
#include "registrar/layer.h"

namespace registrar {

const char kRegsvrNotStarted[] = "No se pudo ejecutar Regsvr32.exe";

std::string RegisteredMessage(const std::string& own_folder) {
  return "QORBIX registrado exitosamente en " + own_folder;
}

std::string NotRegisteredMessage(const std::string& own_folder) {
  return "QORBIX no pudo ser registrado. Si usa Windows Vista o superior "
         "verifique las instrucciones. " +
         own_folder;
}

std::string RegisteredForUserMessage(const std::string& own_folder) {
  return RegisteredMessage(own_folder) +
         ", solo para este usuario (no hacen falta derechos de administrador).";
}

std::string InstructionsText(Scope scope) {
  std::string text = kInstructions;
  if (scope == Scope::kUser) text += kUserScopeNote;
  return text;
}

const char kOfferMachine[] =
    "¿Desea registrarlo también para todos los usuarios de esta PC? "
    "Windows pedirá derechos de administrador.";

std::string RegisterComponent(const std::string& own_folder, const std::function<void(bool)>& busy,
                              bool* registered, Scope scope) {
  *registered = false;
  // Lets go of a library loaded by an earlier look, so that the one
  // registered now is loaded afresh.
  CoFreeUnusedLibraries();
  if (!RunRegsvr(own_folder, busy, scope)) return kRegsvrNotStarted;
  if (!SameFolder(FindRegisteredFolder(own_folder), own_folder))
    return NotRegisteredMessage(own_folder);
  *registered = true;
  return scope == Scope::kUser ? RegisteredForUserMessage(own_folder)
                               : RegisteredMessage(own_folder);
}

}  // namespace registrar
