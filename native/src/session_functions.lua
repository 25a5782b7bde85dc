#!lua name=dorvak_wb_1
-- The only code a member's Redis user may run: the administrator loads it (scripts/provision-
-- session), or the library on first use where everyone may. The append and laser functions
-- vouch for the writer: the proof goes to a key that only the writer's user may write (Redis
-- checks the caller's key permissions on every call), under the id of the entry it proves. In a
-- provisioned session members may not write the log at all: they submit to inboxes of their own,
-- and the administrator's relay moves what they hold into the log and writes the proofs. Members
-- call these with arguments of their choosing, so a malformed call ends with an error, never a
-- loop.

-- Appends entries to the session's log exactly once. KEYS: the log, the writer's proof stream,
-- the writer's sequence hash; ARGV: connection, then per entry its sequence number, the number
-- before it, its field count and its fields. An entry is stored only when its number follows the
-- last one stored for the connection, so a resend of a stored entry is skipped, and the call stops
-- at one whose predecessor is missing. The last number is stored once per call, after the
-- entries: a failed write stops the loop (pcall) and the number stays at the last entry stored
-- with its proof, so a resend stores nothing twice that a reader takes (a log entry whose proof
-- failed is nobody's). Answers the connection's last number, or the error that stopped it.
-- The most a board's call carries (the library's batch); a bigger call is no board's, and would
-- hold every client of the Redis for as long as its writes take.
local MAX_ENTRIES, MAX_FIELDS = 256, 16

-- Whether the entries from ARGV[2] on are whole: every count even, within bounds and within the
-- call, every number a number. Each step moves on by at least three, so it ends.
local function wellFormed(args)
  if #args < 1 or #args > 1 + MAX_ENTRIES * (3 + MAX_FIELDS) then return false end
  local i, entries = 2, 0
  while i <= #args do
    local seq, prev, count = tonumber(args[i]), tonumber(args[i + 1]), tonumber(args[i + 2])
    if not (seq and prev and count) or count < 0 or count > MAX_FIELDS or count % 2 ~= 0 then
      return false
    end
    entries = entries + 1
    if entries > MAX_ENTRIES or i + 2 + count > #args then return false end
    i = i + 3 + count
  end
  return true
end

-- Stores each entry of the call once, in order, by its number (see above); `write` stores one
-- (its number, and where its fields lie in ARGV) and answers the error that stopped it, if any.
local function storeOnce(seqKey, args, write)
  local stored = tonumber(redis.call('HGET', seqKey, args[1])) or 0
  local last, failed = stored, nil
  local i = 2
  while i <= #args do
    local seq, count = tonumber(args[i]), tonumber(args[i + 2])
    if seq > last then
      if tonumber(args[i + 1]) ~= last then break end
      failed = write(args[i], i + 3, i + 2 + count)
      if failed then break end
      last = seq
    end
    i = i + 3 + count
  end
  if last ~= stored then redis.call('HSET', seqKey, args[1], last) end
  if failed then return failed end
  return last
end

local function failure(reply)
  if type(reply) == 'table' and reply.err then return reply end
end

local function append(keys, args)
  if #keys ~= 3 or not wellFormed(args) then return redis.error_reply('ERR malformed append') end
  return storeOnce(keys[3], args, function(seq, from, to)
    local id = redis.pcall('XADD', keys[1], '*', unpack(args, from, to))
    return failure(id) or failure(redis.pcall('XADD', keys[2], id, 's', seq))
  end)
end

-- A member's append in a relayed session (scripts/provision-session): the entries go, exactly
-- once as above, to the member's own inbox, which the session's relay empties into the log.
-- KEYS: the inbox, the writer's sequence hash; ARGV as the append's.
local function submit(keys, args)
  if #keys ~= 2 or not wellFormed(args) then return redis.error_reply('ERR malformed append') end
  return storeOnce(keys[2], args, function(seq, from, to)
    return failure(redis.pcall('XADD', keys[1], '*', unpack(args, from, to)))
  end)
end

local function wellFormedLaser(args)
  return #args > 0 and #args % 2 == 0 and #args <= 64
end

-- Adds one laser move. KEYS: the session's laser stream, the writer's laser proofs; ARGV: the
-- entry's fields. Both streams are capped: a move matters only for a moment.
local function laser(keys, args)
  if #keys ~= 2 or not wellFormedLaser(args) then
    return redis.error_reply('ERR malformed laser move')
  end
  local id = redis.call('XADD', keys[1], 'MAXLEN', '~', '1000', '*', unpack(args))
  redis.call('XADD', keys[2], 'MAXLEN', '~', '1000', id, 's', '0')
  return id
end

-- A laser move of a member of a relayed session, to its own laser inbox. KEYS: that inbox.
local function submitLaser(keys, args)
  if #keys ~= 1 or not wellFormedLaser(args) then
    return redis.error_reply('ERR malformed laser move')
  end
  return redis.call('XADD', keys[1], 'MAXLEN', '~', '1000', '*', unpack(args))
end

-- The relay's move, which only the administrator's relay may call (no member is granted it):
-- takes up to ARGV[1] entries, and at most ARGV[2] bytes but at least one, from a member's inbox
-- and adds them to the log under ids the server chooses, each with its proof in the member's
-- proof stream, then deletes them from the inbox, all in one call. A relay stopped anywhere has
-- moved each entry once or not yet. An entry no board sends (too many fields) is dropped. With
-- ARGV[3] 'laser' the streams are capped and moves over a second old dropped, as the library
-- drops them. KEYS: the inbox, the log (or the laser stream), the proofs. Answers how many it took.
local function relay(keys, args)
  local most, bytes, laserMoves = tonumber(args[1]), tonumber(args[2]), args[3] == 'laser'
  if #keys ~= 3 or not most or not bytes or most < 1 or most > MAX_ENTRIES then
    return redis.error_reply('ERR malformed relay move')
  end
  local oldest = 0
  if laserMoves then
    local now = redis.call('TIME')
    oldest = tonumber(now[1]) * 1000 + math.floor(tonumber(now[2]) / 1000) - 1000
  end
  -- XADD key [MAXLEN ~ 1000] id fields...
  local function add(key, id, fields)
    local call = {'XADD', key}
    if laserMoves then call = {'XADD', key, 'MAXLEN', '~', '1000'} end
    table.insert(call, id)
    for _, f in ipairs(fields) do table.insert(call, f) end
    return redis.pcall(unpack(call))
  end
  local taken, size, failed = {}, 0, nil
  for _, entry in ipairs(redis.call('XRANGE', keys[1], '-', '+', 'COUNT', most)) do
    local id, fields = entry[1], entry[2]
    local fresh = tonumber(string.match(id, '^%d+')) >= oldest
    if #fields <= MAX_FIELDS and fresh then
      for _, f in ipairs(fields) do size = size + #f end
      if size > bytes and #taken > 0 then break end
      local at = add(keys[2], '*', fields)
      failed = failure(at)
      if failed then break end
      -- Without its proof the copy is nobody's: the entry stays in the inbox for the next move.
      failed = failure(add(keys[3], at, {'s', id}))
      if failed then break end
    end
    table.insert(taken, id)
  end
  if #taken > 0 then redis.call('XDEL', keys[1], unpack(taken)) end
  if failed then return failed end
  return #taken
end

redis.register_function('dorvak_append_1', append)
redis.register_function('dorvak_laser_1', laser)
redis.register_function('dorvak_submit_1', submit)
redis.register_function('dorvak_submit_laser_1', submitLaser)
redis.register_function('dorvak_relay_1', relay)
