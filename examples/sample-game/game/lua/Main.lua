-- The sample game: a few steps that show the host at work, a tap on the badge, a follower and a
-- timer owned by an object, a Bezier move and a coin collect effect, a screen capture, then a
-- scene change to the reef (Reef.json), where the game goes on until the run ends. The level
-- (boot.json's "Level") holds a swim path, the map grid read and written below, and a pot that
-- its button darkens and flashes through the scene's event binding, without script.
local Util = AppFramework.Util
local rm = AppFramework.ResourceManager.Instanse
local timers = AppFramework.TimerManager.Instanse
local cjson = require("cjson")

Util.Log("Main: the sample game starts; data folder " .. Util.DataPath)
Util.Log("Main: md5 of 'sample' is " .. Util.md5("sample"))

-- The level's map grid (the scene's "Level/Grid": 4 columns, 3 rows of 1 unit around the
-- origin): the cell under a point is read, painted with the brush and read again; a point off
-- the grid names no cell.
local grid = engine.GameObject.Find("Level/Grid"):GetComponent("MapGrids")
local cell = grid:WorldPoint2GridIndex(-0.5, 0.2)
Util.Log(string.format("Main: grid cell %d under (-0.5, 0.2) holds %d", cell, grid:getGridInfoByIndex(cell)))
grid:setGridInfoByWorldPoint(-0.5, 0.2, grid.brushId + 4)
Util.Log(string.format("Main: painted, it holds %d; off the grid (9, 9) reads %d", grid:getGridInfoByWorldPoint(-0.5, 0.2),
  grid:getGridInfoByWorldPoint(9, 9)))

-- The dependency manifest, then a bundle loaded with a callback.
local manifest = rm:LoadAsset("StreamingAssets.bytes", { "AssetBundleManifest" })
rm.assetBundleManifest = manifest[1]

-- Calls done(what happened) once: at the first tap on the object (the runner's input file taps
-- it), or after ten seconds without one.
local function awaitTap(object, name, done)
  local tapped = false
  object:OnPointerClick_Lua(function(data)
    object:OnPointerClick_Remove_Lua()
    tapped = true
    done(string.format("the %s was tapped at %.0f, %.0f", name, data.position.x, data.position.y))
  end)
  timers:addSchedule(10, 1, function()
    if tapped then return end
    object:OnPointerClick_Remove_Lua()
    done("no tap came (run with --input examples/sample-game/input.json)")
  end)
end

-- The reef, the scene loaded part-way (Reef.json beside boot.json): the scripts, the managers and
-- the SDK receiver live on across the load, while the boot scene's objects are gone. Its
-- timer, the frame event UpdateBeat, a tap on its shell from the runner's input file and the
-- SDKs' answers (on the Android identity: the attribution plugin's Init and a rewarded video)
-- all arrive after the load; then the run ends.
local function inTheReef()
  Util.Log(string.format("Main: the scene Reef is loaded (the boot scene's fish is gone: %s); the managers went along: %s",
    tostring(engine.GameObject.Find("Fish") == nil), tostring(AppFramework.GameManager.Instanse ~= nil)))
  local left = 3
  local function reefDone(what)
    Util.Log("Main: in the reef, " .. what)
    left = left - 1
    if left == 0 then engine.Application.Quit(0) end
  end

  local frames, ticks = 0, 0
  UpdateBeat:Add(function() frames = frames + 1 end)
  timers:addSchedule(0.2, 3, function()
    ticks = ticks + 1
    if ticks == 3 then reefDone(string.format("the timer ticked three times while UpdateBeat ran %d frames", frames)) end
  end)

  awaitTap(engine.GameObject.Find("Shell"), "shell", reefDone)

  -- The SDKs answer from their own threads; the answers reach Lua on the main thread.
  local ok = pcall(function()
    AppsFlyerNS.AppsFlyerSDK.GetInstance():Init(function()
      Util.Log("Main: in the reef, the attribution SDK's Init succeeded")
      local ads = ATSDK.ATCallbackListener.New()
      ads.OnRewardedVideoAdLoaded_Lua = function(placement) ATSDK.ATRewardedVideo.showAd(placement) end
      ads.OnRewardedVideoAdPlayClosed_Lua = function(placement, rewarded)
        reefDone(string.format("the rewarded video %s played (reward: %s)", placement, tostring(rewarded)))
      end
      ATSDK.ATRewardedVideo.setListener(ads)
      ATSDK.ATRewardedVideo.loadAd("reef")
    end, function(result) reefDone("the attribution SDK's Init failed: " .. tostring(result.message)) end)
  end)
  if not ok then reefDone("no SDK on this device") end
end

-- The scene change, started from an object kept across loads (the function of a load runs on
-- the object that asked for it, so that object must survive the load). A scene that does not
-- exist and one that cannot be read (Broken.json names a field sprites do not have) each log
-- an error line and change nothing: the game goes on in the boot scene.
local function toTheReef()
  local keeper = engine.GameObject.New("Keeper")
  engine.Object.DontDestroyOnLoad(keeper)
  keeper:LoadSceneAsync("Missing", function() Util.Log("Main: the missing scene was loaded?") end)
  keeper:LoadScene("Broken")
  timers:addSchedule(0.1, 1, function()
    Util.Log("Main: after a missing and a broken scene the boot scene is still open: " ..
      tostring(engine.GameObject.Find("Fish") ~= nil))
    keeper:LoadSceneAsync("Reef", inTheReef)
  end)
end

local steps = 0
local function finish()
  local path = Util.DataPath .. "capture.png"
  AppFramework.GameManager.Instanse:CaptureScreen(path, function()
    Util.Log("Main: screen captured to " .. path)
    toTheReef()
  end)
end

-- The play field: the fish swims along a Bezier curve while a burst of coins flies to the
-- counter in the top right corner; when the last coin has arrived, the capture shows the
-- bursts where the coins landed and the fish at the end of its curve.
local V = engine.Vector3.New
local function play()
  engine.GameObject.Find("Backdrop"):SetActive(false)  -- the UI backdrop would cover the 2D scene
  local fish = engine.GameObject.Find("Fish").transform
  fish:setPosition(-2, -3, 0)
  fish:DoBezierTo(V(2, -1, 0), V(-2, 2, 0), V(2, 2, 0), 0.8)
    :SetEase(engine.Ease.InOutSine)
    :OnComplete(function()
      Util.Log(string.format("Main: the fish ended its Bezier move at (%.2f, %.2f)", fish:getPositionX(), fish:getPositionY()))
    end)

  local coin = engine.GameObject.Find("Coin")
  local burst = engine.GameObject.Find("Burst")
  local counter = V(1.8, 3.8, 0)
  local host = engine.GameObject.Find("GameManager")
  local collect = AppFramework.RandomSpeedCollect.getRandomSpeedCollect(host)
  collect:BoombToCollectCurrency(coin, burst, 12, V(0, -1, 0), counter, 6, 6, 0, 0.6, 0.02, function()
    -- The bursts stand where the coins landed (the coins themselves are hidden by now).
    local holder = host.transform:Find("parentOfCurrency")
    local spots, order, bursts = {}, {}, 0
    for i = 0, holder.childCount - 1 do
      local t = holder:GetChild(i)
      if t.gameObject.activeSelf then
        bursts = bursts + 1
        local spot = string.format("(%.2f, %.2f)", t:getPositionX(), t:getPositionY())
        if not spots[spot] then order[#order + 1] = spot end
        spots[spot] = (spots[spot] or 0) + 1
      end
    end
    for _, spot in ipairs(order) do
      Util.Log("Main: " .. spots[spot] .. " of " .. bursts .. " coins landed at " .. spot)
    end
    finish()
  end)
end

-- The play field starts once the timer has ticked three times, the badge was tapped, the
-- marker reached its goal and the marker's own timer ran twice.
local pending = 4
local function done(what)
  Util.Log("Main: " .. what)
  pending = pending - 1
  if pending == 0 then play() end
end

-- A tap on the badge: the runner's input file (examples/sample-game/input.json) taps it.
awaitTap(engine.GameObject.Find("Badge"), "badge", done)

-- A marker that follows a goal and owns a timer of its own.
local goal = engine.GameObject.New("Goal")
goal.transform.position = V(3, 0, 0)
local marker = engine.GameObject.New("Marker")
marker:KeepPositionFollow(goal.transform, 6, 0, function()
  marker:StopPositionAction()
  done(string.format("the marker reached its goal at x = %.1f", marker.transform.position.x))
end, nil)
local ticks = 0
marker:addSchedule(function(elapsed)
  ticks = ticks + 1
  Util.Log(string.format("Main: marker timer tick %d after %.2f s", ticks, elapsed))
  if ticks == 2 then done("the marker's own timer ran twice") end
end, 0.25, 2)

rm:LoadAsset("ui", { "greeting", "settings", "logo" }, function(assets)
  for _, asset in ipairs(assets) do
    Util.Log("Main: loaded " .. tostring(asset))
  end
  local settings = cjson.decode(assets[2].text)
  Util.Log("Main: " .. assets[1].text:gsub("%s+$", "") .. " title=" .. settings.title .. " lives=" .. settings.lives)
  -- Three ticks of a repeating timer, then the play field and the capture.
  timers:addSchedule(0.1, 3, function(elapsed)
    steps = steps + 1
    Util.Log(string.format("Main: timer tick %d after %.2f s", steps, elapsed))
    if steps == 3 then done("the timer ticked three times") end
  end)
end)
