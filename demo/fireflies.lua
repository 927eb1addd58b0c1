-- Fireflies for the night scene. Every frame the enter-frame hook moves each one a little
-- along its own wobbling path and fades it in and out, which the scenario language could only
-- approximate with a tween per step. A firefly whose life ends is made again elsewhere.
local M = {}

local COUNT = 14
local flies = {}

-- A whole number from lo to hi, from the engine's generator (so -seed repeats the dance).
local function between(h, lo, hi)
  return lo + h:random() % (hi - lo + 1)
end

local function hatch(h, i)
  local fly = {
    id = "fly." .. i,
    x = between(h, 60, 1180),
    y = between(h, 260, 560),
    drift = between(h, -60, 60) / 100,  -- pixels a frame, sideways
    rise = between(h, 10, 40) / 100,    -- pixels a frame, upwards
    phase = between(h, 0, 628) / 100,
    life = between(h, 90, 200),         -- frames
    age = 0,
  }
  flies[i] = fly
  -- A new layer also starts the layer's history afresh, so it stays short.
  h:tag{"lyc", id = fly.id, file = "image/sparkle"}
  h:tag{"lyprop", id = fly.id, left = fly.x, top = fly.y, alpha = 0, xscale = 60, yscale = 60, layermode = "add"}
end

function M.start(h)
  for i = 1, COUNT do
    hatch(h, i)
    flies[i].age = between(h, 0, flies[i].life - 1)  -- not all at the same moment of their life
  end
  h:tag("flip")
  h:setEventHandler{onEnterFrame = "fireflies_tick"}
end

function M.tick(h)
  for i = 1, COUNT do
    local fly = flies[i]
    fly.age = fly.age + 1
    if fly.age >= fly.life then
      hatch(h, i)
      fly = flies[i]
    end
    local t = fly.age / fly.life
    local glow = math.sin(t * math.pi)  -- 0 at birth and death, 1 halfway
    local wobble = math.sin(fly.phase + fly.age * 0.08)
    h:tag{"lyprop", id = fly.id,
          left = fly.x + fly.drift * fly.age + 18 * wobble,
          top = fly.y - fly.rise * fly.age + 6 * math.cos(fly.phase + fly.age * 0.05),
          alpha = 255 * glow * (0.7 + 0.3 * wobble)}
  end
  h:tag("flip")
end

function M.stop(h)
  h:setEventHandler{onEnterFrame = ""}
  h:tag{"lydel", id = "fly"}
  h:tag("flip")
end

return M
