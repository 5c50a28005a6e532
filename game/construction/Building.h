#pragma once
// The game scene's central controller: the machine's block list, the construction editor (create, snap,
// select, move, rotate, delete), the level timer, map-border warnings, and the switch between editor and play.
#include <array>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "game/construction/ConnectionPoints.h"

namespace game {

class EditorScreenApi;
class MissionApi;
class CameraOrbitApi;

class Building : public engine::Component {
    RIGSMITH_COMPONENT(Building)
public:
    static inline engine::Ref<Building> scr;

    static constexpr float kRayLength = 50.0f;
    static constexpr int kBlockMask = 1 << ConnectionPoints::kBlockLayer;
    static constexpr int kGizmoLayer = 11;

    engine::Ref<engine::GameObject> Sandbox_map;  // template of the free map
    engine::Ref<engine::Transform> createBlock;
    engine::Ref<ConnectionPoints> cpScript;
    std::string createNameBlock;
    engine::Vec3 lastRotBlock{0};
    engine::Vec3 lastPosBlock{0};
    bool intersectionBlock = false;
    int32_t instanceId = 0;
    float timeMission = 0;
    std::array<bool, 3> borderEnable{false, false, false};
    bool editingBlock = false;
    bool checkBlocksConnect = false;
    bool intersection = false;
    bool missionComplete = false;
    engine::Vec3 lastPosMouse{0};
    engine::Vec3 posPointConnect{0};
    engine::Vec3 lastPointConnect{0};
    engine::Quat rotPointConnect{1, 0, 0, 0};
    engine::Quat lastRotPointConnect{1, 0, 0, 0};
    std::vector<engine::Ref<engine::Transform>> trPoint;
    std::vector<engine::Ref<ConnectionPoints>> listBlocks;
    std::vector<engine::Vec3> blocksPos;
    std::vector<engine::Vec3> blocksRot;
    engine::Ref<engine::Transform> contractPointSpring;
    engine::Ref<engine::Transform> contractPointBrace;
    engine::Ref<EditorScreenApi> uIgame;  // the game screen, as the editor sees it
    engine::Ref<MissionApi> mission;
    // Joining at play start looks up neighbours through a point index (same joints, same order); off = the
    // plain loop over every pair of points.
    bool neighbourIndex = true;

    void Reflect(engine::Reflector& r) override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    bool GetPlayGame() const { return playGame_; }
    int GetModeGame() const { return modeGame_; }
    float GetTimeLevel() const { return timeMission; }
    bool GetEditingBlock() const { return editingBlock; }
    void SetMissionComplete(bool value) { missionComplete = value; }

    // Palette: arm creation of a block by template name.
    void ChangeNameBlock(const std::string& _nameBlock);
    void MoveBlock(int _idButton);
    void RotationBlock(int _idButton);
    void EditBlock(int _idButton);  // 0 confirm, 1 settings, 2 delete
    void DeleteAllBlocks();

    void Play();
    void CheckNullBlock();
    void CheckBlockConnectWithCabina();

    // The pointer may act on the scene: not over the palette strip, not while editing, no save panel open.
    bool CheckResolution() const;
    // The palette strip: the pointer's height from the bottom is under an eighth of the screen width.
    static bool InBottomStrip(engine::Vec2 pointer);
    // The point nearest to `hitPoint`, searching from a best distance of 99 and taking only strictly nearer
    // points, so the earlier of two equidistant points wins; null when none is nearer than 99.
    static engine::Transform* NearestPoint(const std::vector<engine::Ref<engine::Transform>>& points,
                                           const engine::Vec3& hitPoint);

    void ActivePanels(bool _boxLimiter, bool _panelBlocks, bool _panelEditBlock);

    // A spring or brace end just placed (by the editor, or by the machine rebuild in file order): with no end of
    // its kind waiting it becomes the waiting first end; otherwise the two are paired and nothing waits.
    static void PairEnd(engine::Transform* block, engine::Ref<engine::Transform>& waitingSpring,
                        engine::Ref<engine::Transform>& waitingBrace);

private:
    void CheckMapBorders();
    void CreateBlock();
    void SearchPointForBlock();
    void FinishPlacement();
    void ChangeBlockForEditing();
    void CheckSettickBclok();
    void CloseEditPanels(bool cameraEnabled);
    void SndChangePoint();
    void PlaceGizmo();
    engine::Routine CheckCollisionBlock(engine::Ref<ConnectionPoints> block, int number);
    // The collision test of every block a move or turn of the selection displaced: the whole machine for the core.
    void CheckMovedBlocks();
    void RunCollisionCheck(ConnectionPoints* block, int number);
    // Runs at once every collision test still waiting, so the verdict speaks for where the blocks stand now.
    void SettleCollisionChecks();
    bool CoreSelected() const;
    engine::Routine CheckNull();
    engine::Routine MechanismStart();
    void SetCameraForPlay(bool editor);
    void SetCollider(engine::Transform* block, bool enabled);
    void SetBlockSettingShortcut(bool active);

    bool playGame_ = false;
    int playStops_ = 0;  // a start still waiting when play is stopped belongs to an earlier run
    int modeGame_ = 0;
    bool placedAtPoint_ = false;  // the new block stands on a chosen point of the current target

    // A collision test started by a move or turn and not yet run.
    struct PendingCheck {
        int id;
        engine::Ref<ConnectionPoints> block;
        int number;
    };
    std::vector<PendingCheck> pendingChecks_;
    int lastCheckId_ = 0;
    // The whole machine as it stood when the core was selected: a move or turn of the core takes every block
    // along, and undo brings every block back.
    struct BlockPose {
        engine::Ref<ConnectionPoints> block;
        engine::Vec3 position;
        engine::Quat rotation;
    };
    std::vector<BlockPose> machineAtSelection_;
};

// A stable number for an object while it lives, for comparing snap targets.
int32_t InstanceIdOf(const engine::Object* o);

}  // namespace game
