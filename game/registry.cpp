#include "game/registry.h"

#include "platform/core/binding.h"

#include "ads/ads_script.h"
#include "kits/ads/ad_networks.h"
#include "kits/analytics/analytics.h"
#include "kits/daily_reward/daily_reward.h"
#include "kits/shooter/shooter_kit.h"
#include "kits/vehicle/vehicle_kit.h"
#include "kits/weapons/weapon_kit.h"
#include "menu/menu_types.h"
#include "missions/missions_types.h"
#include "missions/player_types.h"
#include "platform/modules/physics.h"
#include "platform/modules/services.h"
#include "platform/modules/ui.h"
#include "platform/modules/visuals.h"
#include "shell/shell_types.h"
#include "ui/ui_types.h"

namespace sortie {

void register_game_types(TypeRegistry& types) {
    register_services_types(types);
    register_physics_types(types);
    register_ads_types(types);
    register_ui_types(types);
    register_visual_types(types);
    register_weapon_kit_types(types);
    register_shooter_kit_types(types);
    register_vehicle_kit_types(types);
    register_daily_reward_types(types);
    register_missions_types(types);
    register_missions_player_types(types);
    register_menu_types(types);
    register_shell_types(types);
    register_ui_widget_types(types);
}

// Modules come before any scene: components find their module when they are enabled. Input
// comes first so that every later pass of a frame sees that frame's input.
void add_game_modules(Runtime& rt) {
    add_service_modules(rt);
    rt.add_module<Physics>();
    rt.add_module<Visuals>();
    rt.add_module<Analytics>();
    auto& ui = rt.add_module<UiModule>();
    ui.add_cover(rt.add_module<AdNetworks>());
}

}  // namespace sortie
