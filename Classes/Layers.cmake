# The game's layers, lowest first, and the few includes that cross them. Read
# by Classes/CMakeLists.txt, which builds one library a folder from it, and by
# cmake/CheckGameLayers.cmake, which checks every include of the game against it.
#
# A folder sees its own headers and those of the folders below it; the four
# screen folders share one rank and never see each other. They open one
# another through the navigation registry (widgets/Navigation.h), whose
# builders the shell registers (shell/ScreenRoutes.cpp).
set(GAME_LAYERS data widgets board combat "map squad store online" shell)

# Headers a folder may include from a folder that is not below it:
# "<folder> <header>", each where one class or one service is used across its
# folder's boundary. The including folder links the header's folder for the
# symbols and sees that header alone.
set(GAME_LAYER_EXCEPTIONS
  # The sound manager lives in the shell and every screen, button and effect plays through it.
  "widgets shell/Audio.h"
  "board shell/Audio.h"
  "combat shell/Audio.h"
  "map shell/Audio.h"
  "squad shell/Audio.h"
  "store shell/Audio.h"
  "online shell/Audio.h"
  # The host activity bridge (dialogs, toasts, sign-ins, the share) lives in the shell.
  "widgets shell/HostBridge.h"
  "combat shell/HostBridge.h"
  "map shell/HostBridge.h"
  "online shell/HostBridge.h"
  "store shell/HostBridge.h"
  # The sign-in flow waits for the host's sign-in entry points.
  "online shell/SignInEntryPoints.h"
  # GameLayer is one class whose board half is in board/ and battle half in combat/.
  "board combat/role.h"
  "board combat/FightRules.h"
  # The battle tutorial pages are built from the map's tutorial overlay.
  "combat map/HelpLayer.h"
  # The service client lives in online/; the screens that talk to the service use it.
  "combat online/ScoreUpload.h"
  "map online/MapEntrySync.h"
  "store online/HttpUtils.h"
  "store online/ServiceOperations.h"
  "store online/PrizeClaims.h"
  # The gift-card list is a squad panel (ConfigBasic) in the store.
  "store squad/ConfigBasic.h")

# game_layer_rank(<folder> <out>): the folder's position in GAME_LAYERS, -1 when
# it is not a game layer.
function(game_layer_rank folder out)
  set(rank 0)
  foreach(group ${GAME_LAYERS})
    string(REPLACE " " ";" members "${group}")
    if(folder IN_LIST members)
      set(${out} ${rank} PARENT_SCOPE)
      return()
    endif()
    math(EXPR rank "${rank} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()
