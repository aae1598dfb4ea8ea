#pragma once
// A player bot for one mission: it sees the scene as a player would (where things stand, the
// buildings' walls, the camera views to keep out of) and acts only through the input axes and
// buttons and taps on the HUD.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/bot_steps.h"
#include "platform/core/math.h"
#include "platform/core/runtime.h"
#include "platform/modules/input.h"
#include "platform/modules/physics.h"

namespace sortie {

class FrameWatch;

class Bot {
    struct Cell;

public:
    // The planner's memory, which one mission's bot hands on to the next: a new mission's grid
    // then lies in memory already in use rather than in fresh pages.
    struct Scratch {
        std::vector<Bounds> walls;
        std::vector<std::uint8_t> solid;
        std::vector<std::uint16_t> steps;
        std::vector<Cell> cells;
        std::vector<float> keys;
        std::vector<std::int32_t> came, heap, remembered_cells, cells_along;
        std::vector<Vec3> path;
    };

    // `mission`: the mission being played; `head_shots`: play for close head shots; `watch`
    // (may be null) is told around the game's handling of the bot's taps; `spare`: the memory
    // of a bot that played before (what it holds is not read).
    Bot(Runtime& rt, int mission, bool head_shots, FrameWatch* watch = nullptr, Scratch spare = {});
    // The memory for the next mission's bot (this one plans no more).
    Scratch give_back();

    // Sets the input for the coming frame (call before every step while the mission runs).
    void before_frame();
    // Releases everything held.
    void release();

private:
    struct Target {
        GameObject* object = nullptr;
        Vec3 aim{0, 0, 0};
        bool enemy = false;
        bool walk_in = false;  // a point to stand on rather than something to shoot
    };

    // What a child of the level is to the bot, by its name.
    enum class Kind : std::uint8_t { Other, Enemy, Camera, Task, Checkpoint };
    struct Seen {
        Ref<GameObject> object;
        Kind kind = Kind::Other;
    };
    static Kind kind_of(const std::string& name);

    void build_grid();
    bool blocked(int x, int z) const;
    std::uint16_t steps_from(int x, int z) const;
    bool cell_of(Vec3 p, int& x, int& z) const;
    bool clear_line(Vec3 a, Vec3 b) const;
    bool find_target(Target& out);
    bool plan(Vec3 from, Vec3 to);
    // A* from cell `start` to cell `goal` into path_, its points at height `y`.
    bool search(int start, int goal, int sx, int sz, int gx, int gz, float y);
    void remember(int start, int goal, bool found);
    Vec3 point_of(int cell, float y) const;
    void steer(Vec3 here, float dt);
    void aim_at(Vec3 eye, Vec3 forward, Vec3 point, float& yaw_error, float& pitch_error);

    Runtime& rt_;
    int mission_;
    bool head_shots_;
    FrameWatch* watch_;
    GameObject* level_ = nullptr;
    GameObject* player_ = nullptr;
    GameObject* camera_ = nullptr;
    HeldObject pick_button_{"Canvas/Controls/PickBtn"};
    // The axes fed every frame, held for the input they were found in.
    const Input* input_ = nullptr;
    Input::AxisId mouse_x_, mouse_y_, vertical_, horizontal_;
    std::vector<Seen> kinds_;  // the level's children as last sorted, in their order

    // Static boxes (world bounds) that stop sight, and the walkable grid around them.
    std::vector<Bounds> walls_;
    int origin_x_ = 0, origin_z_ = 0, width_ = 0, depth_ = 0;
    std::vector<std::uint8_t> solid_;
    // The steps out of each cell the walls allow (bit k: the k-th of the search's eight steps),
    // once kStepsKnown is set.
    static constexpr std::uint16_t kStepsKnown = 0x100;
    std::vector<std::uint16_t> steps_;
    // How far along the grid each of the eight steps goes, for this grid's width.
    std::array<int, 8> step_offset_{};
    // The search state of one plan. A cell's cost and parent count only when `reached` is this
    // plan's stamp, and it is closed when `closed` is: a new plan takes a new stamp instead of
    // clearing the whole grid. The estimate to the goal is worked out once per reached cell.
    struct Cell {
        float cost = 0;
        float estimate = 0;
        std::uint32_t reached = 0;
        std::uint32_t closed = 0;
    };
    std::vector<Cell> cells_;
    // cost + estimate of each reached cell, what the heap orders by: apart, since the heap reads
    // keys at every comparison and nothing else of the cell.
    std::vector<float> keys_;
    std::vector<std::int32_t> came_;
    std::vector<std::int32_t> heap_;
    std::uint32_t plan_stamp_ = 0;
    std::vector<Vec3> path_;
    // The last few searches, each as its start and goal cells, whether it got through and the
    // cells of its path (a slot of kRememberedCells in remembered_cells_).
    static constexpr std::size_t kRememberedPlans = 8;
    static constexpr std::size_t kRememberedCells = 1024;
    struct Remembered {
        int start = -1, goal = -1;
        bool found = false;
        std::size_t first = 0, length = 0;
    };
    std::vector<Remembered> remembered_;
    std::vector<std::int32_t> remembered_cells_;
    std::size_t next_remembered_ = 0;
    std::vector<std::int32_t> cells_along_;  // the path of the last search, as cells
    std::size_t next_ = 0;
    GameObject* path_goal_ = nullptr;
    double replan_at_ = 0;

    float sensitivity_ = 2;  // degrees per axis unit, as the look script turns
    Vec3 last_pos_{0, 0, 0};
    double stuck_check_ = 0;
    double unstick_until_ = 0;
    float unstick_dir_ = 1;
    bool picked_ = false;
    bool firing_ = false;
};

}  // namespace sortie
