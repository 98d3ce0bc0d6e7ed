-- The sample game: a few steps that show the host at work, a tap on the badge, a follower and a
-- timer owned by an object, a Bezier move and a coin collect effect, then the run ends. The
-- level (boot.json's "Level") holds a swim path, the map grid read and written below, and a
-- pot that its button darkens and flashes through the scene's event binding, without script.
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

local steps = 0
local function finish()
  local path = Util.DataPath .. "capture.png"
  AppFramework.GameManager.Instanse:CaptureScreen(path, function()
    Util.Log("Main: screen captured to " .. path)
    engine.Application.Quit(0)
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

-- A tap on the badge: the runner's input file (examples/sample-game/input.json) taps it. Without
-- taps the game goes on after ten seconds.
local badge = engine.GameObject.Find("Badge")
local tapped = false
badge:OnPointerClick_Lua(function(data)
  badge:OnPointerClick_Remove_Lua()
  tapped = true
  done(string.format("the badge was tapped at %.0f, %.0f", data.position.x, data.position.y))
end)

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
marker:addSchedule(function()
  if not tapped then
    badge:OnPointerClick_Remove_Lua()
    done("no tap came (run with --input examples/sample-game/input.json)")
  end
end, 10, 1)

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
