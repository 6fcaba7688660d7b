// The texts the registration dialog shows, the same on every system.
#ifndef VANDREL_REGISTRAR_FORM_TEXTS_H_
#define VANDREL_REGISTRAR_FORM_TEXTS_H_
#include "registrar/layer.h"

namespace registrar {

constexpr char kCaption[] = "Registrar QORBIX";
constexpr char kNotRegistered[] = "QORBIX NO REGISTRADO";
constexpr char kRegisteredIn[] = "QORBIX ESTA REGISTRADO EN";
// Two paragraphs. The first is left to the control to wrap: a break of
// ours after "cumplir" left that word alone on a line of the dialog.
constexpr char kInstructions[] =
    "Este programa registrará QORBIX en su sistema. Asegurese de cumplir "
    "con los siguientes requisitos: \n"
    "\n"
    "- Si esta en Windows Vista o superior ejecute esta aplicación en modo \n"
    "administrador (Click derecho -> ejecutar como administrador).";
// Follows kInstructions in a dialog that runs without an administrator's
// rights, which registers for the user alone.
constexpr char kUserScopeNote[] =
    "\n- Sin modo administrador, QORBIX se registra solo para este usuario: "
    "para eso no hace falta ser administrador.";

// The title of the dialog's messages: the program's name.
constexpr char kMessageTitle[] = "registrar";

}  // namespace registrar

#endif  // VANDREL_REGISTRAR_FORM_TEXTS_H_
