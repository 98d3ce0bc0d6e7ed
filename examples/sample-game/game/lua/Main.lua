-- The sample game: a few steps that show the host at work, then the run ends.
local Util = AppFramework.Util
local rm = AppFramework.ResourceManager.Instanse
local timers = AppFramework.TimerManager.Instanse
local cjson = require("cjson")

Util.Log("Main: the sample game starts; data folder " .. Util.DataPath)
Util.Log("Main: md5 of 'sample' is " .. Util.md5("sample"))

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

rm:LoadAsset("ui", { "greeting", "settings", "logo" }, function(assets)
  for _, asset in ipairs(assets) do
    Util.Log("Main: loaded " .. tostring(asset))
  end
  local settings = cjson.decode(assets[2].text)
  Util.Log("Main: " .. assets[1].text:gsub("%s+$", "") .. " title=" .. settings.title .. " lives=" .. settings.lives)
  -- Three ticks of a repeating timer, then the capture.
  timers:addSchedule(0.1, 3, function(elapsed)
    steps = steps + 1
    Util.Log(string.format("Main: timer tick %d after %.2f s", steps, elapsed))
    if steps == 3 then finish() end
  end)
end)
