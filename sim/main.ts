// Command line of the simulated kovra server: `npm run sim -- --port P --token T --data DIR --speed S`.
import { parseArgs } from 'node:util'
import { startSim } from './server'

const { values } = parseArgs({
  options: {
    port: { type: 'string', default: '38110' },
    host: { type: 'string', default: '127.0.0.1' },
    token: { type: 'string' },
    data: { type: 'string' },
    speed: { type: 'string', default: '1' },
    seed: { type: 'string', default: 'demo' },
    'test-controls': { type: 'boolean', default: false },
  },
})

const sim = await startSim({
  port: Number(values.port),
  host: values.host,
  token: values.token,
  dataDir: values.data,
  speed: Number(values.speed),
  seed: values.seed === 'empty' ? 'empty' : 'demo',
  testControls: values['test-controls'],
})
console.log(`kovra sim listening on ${sim.url} (operator token ${sim.state.operatorToken})`)

for (const signal of ['SIGINT', 'SIGTERM'] as const) {
  process.on(signal, () => void sim.close().then(() => process.exit(0)))
}
